// Asks a top-level window to close, as a window manager's close button does: sends it
// WM_DELETE_WINDOW. For the journeys on a virtual screen, which runs no window manager.
//   close-window <window title>      (the first mapped top-level window of that title)
// Built by the journey that uses it:
//   gcc close-window.c -lX11 -o close-window

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <string.h>

static Window find(Display* display, Window window, const char* title) {
    XTextProperty name;
    if (XGetWMName(display, window, &name) && name.value) {
        const int same = strcmp((const char*)name.value, title) == 0;
        XFree(name.value);
        XWindowAttributes attributes;
        if (same && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = find(display, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: close-window <window title>\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "close-window: no display\n");
        return 1;
    }
    const Window window = find(display, DefaultRootWindow(display), argv[1]);
    if (!window) {
        fprintf(stderr, "close-window: no window titled \"%s\"\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
