#pragma once

#include <windows.h>

#include "classlib/unique_handle.h"

namespace classlib {

// Owners of user-interface and GDI handles, each released with the function the API pairs
// with its creation.
using UniqueWindow = UniqueResource<HWND, ::DestroyWindow>;
using UniqueFont = UniqueResource<HFONT, ::DeleteObject>;
using UniqueBrush = UniqueResource<HBRUSH, ::DeleteObject>;
using UniqueHook = UniqueResource<HHOOK, ::UnhookWindowsHookEx>;

}  // namespace classlib
