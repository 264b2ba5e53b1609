#pragma once

#include <functional>

#include "classlib/component.h"

namespace classlib {

// An event with one argument: the object that sends it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace classlib
