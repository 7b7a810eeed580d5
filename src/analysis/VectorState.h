// The processor's upper vector state. Legacy SSE code (libm's log10 among others) runs
// many times slower on AVX-512 machines while the upper halves of the vector registers
// are dirty, and a new thread starts with a copy of its creator's registers: whatever a
// library left behind would slow every worker it starts. The hot loops clear it first.
#pragma once

// Clears the upper halves of the vector registers (vzeroupper) where the processor has
// them; does nothing elsewhere.
void ClearUpperVectorState();

// Whether this thread's upper vector state is in use (dirty), as the processor reports
// it; false where it cannot tell (see CanReadVectorState).
bool UpperVectorStateDirty();
bool CanReadVectorState();
