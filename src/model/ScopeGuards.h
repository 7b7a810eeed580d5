// Temporary changes that are undone however a scope ends, an exception included.
#pragma once

#include <utility>

// Gives the target a value for the scope, then its old value back.
template <class T>
class CRestoreOnExit {
 public:
  CRestoreOnExit(T& target, T value) : target_(target), saved_(std::move(target)) { target_ = std::move(value); }
  ~CRestoreOnExit() { target_ = std::move(saved_); }
  CRestoreOnExit(const CRestoreOnExit&) = delete;
  CRestoreOnExit& operator=(const CRestoreOnExit&) = delete;

 private:
  T& target_;
  T saved_;
};

// Runs the function when the scope ends.
template <class F>
class CScopeExit {
 public:
  explicit CScopeExit(F f) : f_(std::move(f)) {}
  ~CScopeExit() { f_(); }
  CScopeExit(const CScopeExit&) = delete;
  CScopeExit& operator=(const CScopeExit&) = delete;

 private:
  F f_;
};
