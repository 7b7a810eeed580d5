// A test's stretch under a comma-decimal locale (de_DE.UTF-8, from Debian's locales-all),
// for both the C library and Qt; the previous locales come back at the end.
#pragma once

#include <QLocale>
#include <clocale>
#include <string>

class CCommaLocale {
 public:
  CCommaLocale() : previousQt_(QLocale()) {
    const char* now = std::setlocale(LC_ALL, nullptr);
    previous_ = now ? now : "C";
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  ~CCommaLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
    QLocale::setDefault(previousQt_);
  }
  CCommaLocale(const CCommaLocale&) = delete;
  CCommaLocale& operator=(const CCommaLocale&) = delete;

  // False when the locale is not installed: the test then proves nothing.
  bool Active() const { return active_; }

 private:
  std::string previous_;
  QLocale previousQt_;
  bool active_ = false;
};
