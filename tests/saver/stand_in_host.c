/* A stand-in for a screensaver host or a settings dialog's preview: one
 * plain X11 window with a black background that a show is to draw into.
 *
 * Usage: stand_in_host WIDTH HEIGHT [storm]
 * It maps the window, prints "window 0x..." on its first line, and then one
 * line for each of its own events: "click X Y" for a button press, "key"
 * for a key press, "size W H" for a new size. SIGUSR1 destroys the window
 * (and prints "destroyed") while the host goes on running; SIGTERM ends it.
 * With "storm" it resizes its own window about a thousand times a second,
 * growing it by a pixel each time from 64 pixels less than WIDTH x HEIGHT
 * up to that size and starting again, and prints no sizes. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static volatile sig_atomic_t destroyRequested = 0;
static volatile sig_atomic_t endRequested = 0;

static void onDestroy(int signal) { (void)signal; destroyRequested = 1; }
static void onEnd(int signal) { (void)signal; endRequested = 1; }

int main(int argc, char **argv)
{
    if (argc != 3 && !(argc == 4 && strcmp(argv[3], "storm") == 0)) {
        fprintf(stderr, "usage: stand_in_host WIDTH HEIGHT [storm]\n");
        return 2;
    }
    const int width = atoi(argv[1]);
    const int height = atoi(argv[2]);
    const int storm = argc == 4;
    unsigned long resizes = 0;
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "stand_in_host: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, (unsigned)width,
                                        (unsigned)height, 0, BlackPixel(display, screen),
                                        BlackPixel(display, screen));
    XStoreName(display, window, "stand-in host");
    XSelectInput(display, window, ButtonPressMask | KeyPressMask | StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    printf("window 0x%lx\n", (unsigned long)window);
    fflush(stdout);

    struct sigaction action = {0};
    action.sa_handler = onDestroy;
    sigaction(SIGUSR1, &action, NULL);
    action.sa_handler = onEnd;
    sigaction(SIGTERM, &action, NULL);

    int lastWidth = width, lastHeight = height;
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    while (!endRequested) {
        if (destroyRequested && window != None) {
            XDestroyWindow(display, window);
            XSync(display, False);
            window = None;
            printf("destroyed\n");
            fflush(stdout);
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ButtonPress) {
                printf("click %d %d\n", event.xbutton.x, event.xbutton.y);
            } else if (event.type == KeyPress) {
                printf("key\n");
            } else if (event.type == ConfigureNotify && !storm && event.xconfigure.window == window &&
                       (event.xconfigure.width != lastWidth || event.xconfigure.height != lastHeight)) {
                lastWidth = event.xconfigure.width;
                lastHeight = event.xconfigure.height;
                printf("size %d %d\n", lastWidth, lastHeight);
            }
            fflush(stdout);
        }
        if (storm && window != None) {
            ++resizes;
            const int less = 64 - (int)(resizes % 65);
            XResizeWindow(display, window, (unsigned)(width - less), (unsigned)(height - less));
            XFlush(display);
        }
        poll(&connection, 1, storm ? 1 : 50);
    }
    XCloseDisplay(display);
    return 0;
}
