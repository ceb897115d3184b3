/* Presses keys as the compositor's own keyboard would, through KWin's fake
 * input (org_kde_kwin_fake_input), for the tests that run on kwin_wayland.
 * Reads lines from standard input, each "down CODE" or "up CODE" with a Linux
 * input key code (KEY_LEFTCTRL is 29), and answers "ok" once the compositor
 * has handled the key. Exits at the end of its input. */
#include "fake-input-client.h"

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input *fake_input;

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "velmora-wayland-keys: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "velmora-wayland-keys: the compositor offers no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "velmora-tests", "tests press keys");
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        char action[8];
        unsigned code;
        if (sscanf(line, "%7s %u", action, &code) != 2)
            continue;
        org_kde_kwin_fake_input_keyboard_key(fake_input, code, strcmp(action, "down") == 0 ? 1 : 0);
        wl_display_roundtrip(display);
        printf("ok\n");
        fflush(stdout);
    }
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_display_disconnect(display);
    return 0;
}
