#!/usr/bin/env python3
"""Prints how many pixels of the mouse pointer's picture can be seen on the X display of
$DISPLAY (those whose alpha is not 0), as the server draws it now at the pointer: 0 when the
window under the pointer hides it. With --at X Y the pointer is first moved there (XTest is not
needed: XWarpPointer), which is how a window learns that the pointer is over it. Exits 2 when
the display or its XFixes extension cannot be had."""

import ctypes
import ctypes.util
import sys


class CursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short),
        ("y", ctypes.c_short),
        ("width", ctypes.c_ushort),
        ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort),
        ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


def library(name):
    path = ctypes.util.find_library(name) or f"lib{name}.so"
    try:
        return ctypes.CDLL(path)
    except OSError:
        # find_library needs a compiler or ldconfig's cache; the soname is known.
        return ctypes.CDLL({"X11": "libX11.so.6", "Xfixes": "libXfixes.so.3"}[name])


def main():
    x11 = library("X11")
    xfixes = library("Xfixes")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                                 ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        print("no display", file=sys.stderr)
        return 2
    event = ctypes.c_int()
    error = ctypes.c_int()
    if not xfixes.XFixesQueryExtension(display, ctypes.byref(event), ctypes.byref(error)):
        print("no XFixes extension", file=sys.stderr)
        return 2
    if len(sys.argv) == 4 and sys.argv[1] == "--at":
        root = x11.XDefaultRootWindow(display)
        x11.XWarpPointer(display, 0, root, 0, 0, 0, 0, int(sys.argv[2]), int(sys.argv[3]))
        x11.XSync(display, 0)
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        print("no pointer picture", file=sys.stderr)
        return 2
    picture = image.contents
    seen = sum(1 for i in range(picture.width * picture.height)
               if (picture.pixels[i] >> 24) & 0xFF != 0)
    x11.XFree(image)
    x11.XCloseDisplay(display)
    print(seen)
    return 0


if __name__ == "__main__":
    sys.exit(main())
