// Microsoft Active Accessibility for the toolkit's windows: the accessible object that answers
// for a windowed control and its windowless children, and the oleacc functions it needs (oleacc
// is not a known DLL, so it is loaded from the system folder when first needed).
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>

#include "platform/Handles.h"

namespace zarvo::toolkit {

class TWinControl;

// A new accessible object for `control`'s client area. It holds no pointer that can dangle: once
// the control's destruction has begun, every call answers CO_E_OBJNOTCONNECTED.
platform::ComPtr<IAccessible> MakeAccessibleObject(TWinControl& control);

namespace oleacc {
// The oleacc functions of the same names; a failure to load the library is their HRESULT.
LRESULT LresultFromObject(REFIID riid, WPARAM wParam, IUnknown* object);
HRESULT CreateStdAccessibleObject(HWND window, LONG objectId, REFIID riid, void** object);
HRESULT AccessibleObjectFromWindow(HWND window, DWORD objectId, REFIID riid, void** object);
// Sets (or, with an empty name, clears) the name the system's object of `window`'s client area
// gives, through the annotation service (CLSID_AccPropServices).
HRESULT AnnotateName(HWND window, const std::wstring& name);
}  // namespace oleacc

}  // namespace zarvo::toolkit
