// The survey receiver's two halves: the second one's readings carry an offset on their
// frequency so that its channels stay apart from the first one's.
#pragma once

inline constexpr double kSecondReceiverOffsetMHz = 250000.0;

// A reading's carrier frequency: the second receiver's offset removed.
inline double CarrierFrequencyMHz(double frequencyMHz) {
  return frequencyMHz > kSecondReceiverOffsetMHz ? frequencyMHz - kSecondReceiverOffsetMHz : frequencyMHz;
}
