// Feedback that records every message for a test to check, answering OK.
#pragma once

#include <string>
#include <vector>

#include "model/Feedback.h"

class CRecordingFeedback : public IFeedback {
 public:
  std::vector<CMessage> messages;
  MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon,
                        MsgButtons buttons) override {
    messages.push_back({text, title, icon, buttons});
    return MsgAnswer::Ok;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages) texts.push_back(m.text);
    return texts;
  }
};
