#pragma once

#include <memory>
#include <string>
#include <vector>

namespace classlib {

// The root of the class layer: what an event's Sender is.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// What the system says of the end of the Windows session (a log-off, restart or
// shutdown): it asks each program whether the session may end (WM_QUERYENDSESSION), then
// says that it ends, or that another program refused and it goes on (WM_ENDSESSION).
enum class TSessionEnd { seQueried, seCancelled, seEnding };

// A named object with an owner. An owner holds its components and destroys them with
// itself: the application owns its forms, a form owns its controls.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner) : owner_(Owner) {}
  ~TComponent() override;

  [[nodiscard]] TComponent* Owner() const noexcept { return owner_; }
  [[nodiscard]] const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Takes over a component whose owner is this one.
  template <class T>
  T& Adopt(std::unique_ptr<T> component) {
    components_.push_back(std::move(component));
    return static_cast<T&>(*components_.back());
  }

  // What a form stream's reader calls: SetParentComponent with the object the component's
  // object stands inside of, before its properties are set; Loaded once they and the
  // objects inside it are read.
  virtual void SetParentComponent(TComponent* /*parent*/) {}
  virtual void Loaded() {}
  // What a component tells its owner when it is closed (a form whose window the user
  // closed); the owner decides what follows.
  virtual void ComponentClosed(TComponent& /*component*/) {}
  // What a component tells its owner of the session's end, as its window heard it (every
  // top-level window does); the owner decides what follows.
  virtual void ComponentSessionEnd(TComponent& /*component*/, TSessionEnd /*phase*/) noexcept {}

 protected:
  // Destroys the owned components, newest first.
  void DestroyComponents() noexcept;

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<std::unique_ptr<TComponent>> components_;
};

}  // namespace classlib
