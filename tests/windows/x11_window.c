/* Finds and closes a top-level window on an X display, as a player's window manager would.
 *   x11-window wait TITLE SECONDS   prints the id of a viewable window named TITLE, once one is
 *                                   there (exit 1 when none appears in time), and moves the
 *                                   pointer out of its way
 *   x11-window size ID              prints the window's width and height ("WIDTHxHEIGHT")
 *   x11-window close ID             asks the window to close (WM_DELETE_WINDOW) */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int named(Display* d, Window w, const char* title) {
  int found = 0;
  char* name = NULL;
  if (XFetchName(d, w, &name) && name != NULL) {
    found = strcmp(name, title) == 0;
    XFree(name);
  }
  if (!found) {
    /* Wine names its windows in UTF-8 through _NET_WM_NAME. */
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = NULL;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False, utf8,
                           &type, &format, &count, &after, &value) == Success &&
        value != NULL) {
      found = strcmp((const char*)value, title) == 0;
      XFree(value);
    }
  }
  if (!found) return 0;
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

static Window search(Display* d, Window w, const char* title) {
  if (named(d, w, title)) return w;
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  Window hit = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && hit == 0; ++i) hit = search(d, children[i], title);
    if (children != NULL) XFree(children);
  }
  return hit;
}

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) {
    fprintf(stderr, "x11-window: no display\n");
    return 2;
  }
  if (argc == 4 && strcmp(argv[1], "wait") == 0) {
    for (int tenths = 0; tenths <= atoi(argv[3]) * 10; ++tenths) {
      Window w = search(d, DefaultRootWindow(d), argv[2]);
      if (w != 0) {
        /* The pointer goes to the screen's corner, so that no tooltip covers the window. */
        Screen* screen = DefaultScreenOfDisplay(d);
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, WidthOfScreen(screen) - 1,
                     HeightOfScreen(screen) - 1);
        XFlush(d);
        printf("0x%lx\n", (unsigned long)w);
        return 0;
      }
      usleep(100000);
    }
    return 1;
  }
  if (argc == 3 && strcmp(argv[1], "size") == 0) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, (Window)strtoul(argv[2], NULL, 0), &a)) return 1;
    printf("%dx%d\n", a.width, a.height);
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "close") == 0) {
    Window w = (Window)strtoul(argv[2], NULL, 0);
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    return 0;
  }
  fprintf(stderr, "usage: x11-window wait TITLE SECONDS | x11-window size ID | x11-window close ID\n");
  return 2;
}
