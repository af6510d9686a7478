// A question an area asks of an area above it. The lower area cannot include
// the upper one's face (the graph runs the other way), so it declares the
// hook with the typed signature it needs, and the router layer, which sees
// every area, wires the upper area's answer in once at start
// (api/area_wiring.cpp). The hook is called where the answer is needed, so a
// check made inside a write transaction stays inside it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/core_error.hpp"

namespace loomaris {

template <typename Signature>
class UpwardHook;

template <typename R, typename... Args>
class UpwardHook<R(Args...)> {
 public:
  // `name` says what is asked, for the fault of a hook nobody wired.
  explicit constexpr UpwardHook(std::string_view name) : name_(name) {}

  void wire(R (*answer)(Args...)) { answer_ = answer; }

  // The upper area's answer; an internal fault when the router never wired
  // it, rather than an answer that leaves the upper area's part out.
  R operator()(Args... args) const {
    if (!answer_) throw CoreError::internal(std::string(name_) + " is not wired");
    return answer_(std::forward<Args>(args)...);
  }

 private:
  std::string_view name_;
  R (*answer_)(Args...) = nullptr;
};

}  // namespace loomaris
