/*
 * Pops owned components one at a time, since a vector's own destructor promises no order.
 */
#include "classlib/component.h"

namespace classlib {

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents() noexcept {
  while (!components_.empty()) components_.pop_back();
}

}  // namespace classlib
