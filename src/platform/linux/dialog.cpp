// Dialogs on GTK 3: a modal window laid out from a control table in dialog units, forwarding its events to
// the caller's procedure, and the desktop's handler for opening documents.
#include <gtk/gtk.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/dialog.h"
#include "platform/platform.h"

struct plat_dialog {
    GtkWidget* window = nullptr;
    plat_dialog_proc procedure = nullptr;
    void* user = nullptr;
    bool ended = false;
    intptr_t result = 0;
    bool quiet = false;  // the program itself is changing controls: no commands
    std::map<int, GtkWidget*> controls;
};

namespace {

// Sends a command to the procedure: the control id in the low 16 bits, the notification above.
void command(plat_dialog* d, int id, GtkWidget* from)
{
    if (d->quiet || d->ended) return;
    uintptr_t wparam = static_cast<uint16_t>(id);  // notification 0: a click
    d->procedure(d, PLAT_DIALOG_COMMAND, wparam, reinterpret_cast<intptr_t>(from), d->user);
}

int control_id(GtkWidget* w) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "velmora-id")); }

void on_clicked(GtkWidget* w, plat_dialog* d) { command(d, control_id(w), w); }

// A radio button reports being clicked, not being unchecked by another one of its group.
void on_radio(GtkWidget* w, plat_dialog* d)
{
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) command(d, control_id(w), w);
}

gboolean on_picture(GtkWidget* w, GdkEventButton* e, plat_dialog* d)
{
    if (e->button == 1) command(d, control_id(w), w);
    return TRUE;
}

// The close box and Escape are the cancel command; whether the dialog ends is the procedure's call.
gboolean on_delete(GtkWidget*, GdkEvent*, plat_dialog* d)
{
    command(d, PLAT_CANCEL, nullptr);
    return TRUE;
}

// A request of the system to end the program (a signal) closes the dialog as its close box does.
gboolean on_quit_watch(gpointer data)
{
    auto* d = static_cast<plat_dialog*>(data);
    if (plat_quit_requested() && !d->ended) command(d, PLAT_CANCEL, nullptr);
    return G_SOURCE_CONTINUE;
}

gboolean on_key(GtkWidget*, GdkEventKey* e, plat_dialog* d)
{
    if (e->keyval != GDK_KEY_Escape) return FALSE;
    command(d, PLAT_CANCEL, nullptr);
    return TRUE;
}

// Dialog base units: the font's average character width (over the 52 letters, rounded) and its height.
void base_units(GtkWidget* window, int* cx, int* cy)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(window, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    *cx = (w / 26 + 1) / 2;
    *cy = h;
    if (*cx < 1) *cx = 1;
    if (*cy < 1) *cy = 1;
}

// The template's font for everything in the dialog, and buttons no taller than their dialog units.
void style_dialog(GtkWidget* window, const plat_dialog_template& t)
{
    gtk_widget_set_name(window, "velmora-dialog");
    std::string css = "#velmora-dialog, #velmora-dialog * { font-family: \"" + std::string(t.font) +
                      "\", sans-serif; font-size: " + std::to_string(t.points) +
                      "pt; }\n#velmora-dialog button { padding: 0 6px; min-height: 0; }\n";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

GtkWidget* make_control(const plat_control& c, plat_dialog* d, GSList** radio_group)
{
    GtkWidget* w = nullptr;
    switch (c.kind) {
    case PLAT_BUTTON:
    case PLAT_DEFAULT_BUTTON:
        w = gtk_button_new_with_label(c.text);
        g_signal_connect(w, "clicked", G_CALLBACK(on_clicked), d);
        break;
    case PLAT_RADIO:
        // A radio button after a control that starts a group begins a new set.
        w = gtk_radio_button_new_with_label(*radio_group, c.text);
        *radio_group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(w));
        g_signal_connect(w, "clicked", G_CALLBACK(on_radio), d);
        break;
    case PLAT_LABEL:
        w = gtk_label_new(c.text);
        gtk_label_set_xalign(GTK_LABEL(w), 0);
        gtk_label_set_yalign(GTK_LABEL(w), 0);
        break;
    case PLAT_PICTURE: {
        // The picture at its own size, as a bitmap control shows it; clicks reported when asked for. A
        // picture that does not load leaves the place empty.
        GError* error = nullptr;
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(c.text, &error);
        GtkWidget* image = pixbuf ? gtk_image_new_from_pixbuf(pixbuf) : gtk_image_new();
        if (pixbuf) g_object_unref(pixbuf);
        if (error) {
            std::fprintf(stderr, "velmora: %s\n", error->message);
            g_error_free(error);
        }
        w = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(w), image);
        gtk_widget_set_halign(image, GTK_ALIGN_START);
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        if (c.style & PLAT_NOTIFY) {
            g_signal_connect(w, "button-release-event", G_CALLBACK(on_picture), d);
            gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        }
        break;
    }
    }
    gtk_widget_set_can_focus(w, (c.style & PLAT_TABSTOP) != 0);
    g_object_set_data(G_OBJECT(w), "velmora-id", GINT_TO_POINTER(c.id));
    return w;
}

} // namespace

int plat_toolkit_start()
{
    static int started = -1;
    if (started < 0) {
        // GTK would otherwise switch to the desktop's locale, and the data's numbers are read in the C one.
        gtk_disable_setlocale();
        started = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    }
    return started;
}

intptr_t plat_dialog_run(const plat_dialog_template& t, plat_dialog_proc procedure, void* user)
{
    if (!plat_toolkit_start()) {
        std::fprintf(stderr, "velmora: no display to show the dialog \"%s\" on\n", t.caption);
        return -1;
    }
    plat_dialog d;
    d.procedure = procedure;
    d.user = user;
    d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(d.window);
    gtk_window_set_title(window, t.caption);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    style_dialog(d.window, t);
    int cx = 0, cy = 0;
    base_units(d.window, &cx, &cy);
    auto px = [cx](int units) { return (units * cx + 2) / 4; };
    auto py = [cy](int units) { return (units * cy + 4) / 8; };

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, px(t.w), py(t.h));
    gtk_container_add(GTK_CONTAINER(d.window), fixed);
    GSList* radio_group = nullptr;
    GList* focus_chain = nullptr;
    for (int i = 0; i < t.count; ++i) {
        const plat_control& c = t.controls[i];
        if (c.style & PLAT_GROUP) radio_group = nullptr;
        GtkWidget* w = make_control(c, &d, &radio_group);
        gtk_widget_set_size_request(w, px(c.w), py(c.h));
        gtk_fixed_put(GTK_FIXED(fixed), w, px(c.x), py(c.y));
        if (c.style & PLAT_TABSTOP) focus_chain = g_list_append(focus_chain, w);
        if (c.kind == PLAT_DEFAULT_BUTTON) {
            gtk_widget_set_can_default(w, TRUE);
            gtk_window_set_default(window, w);
        }
        d.controls[c.id] = w;
    }
    // Tab goes through the tab stops in the template's order, not by their places on screen.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed), focus_chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(focus_chain);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(on_delete), &d);
    g_signal_connect(d.window, "key-press-event", G_CALLBACK(on_key), &d);

    procedure(&d, PLAT_DIALOG_INIT, 0, 0, user);
    gtk_widget_show_all(d.window);
    gtk_window_present(window);
    const guint watch = g_timeout_add(100, on_quit_watch, &d);
    while (!d.ended) gtk_main_iteration();
    g_source_remove(watch);
    gtk_widget_destroy(d.window);
    // Let the window go from the screen before whatever comes next takes it.
    while (gtk_events_pending()) gtk_main_iteration();
    gdk_display_sync(gdk_display_get_default());
    return d.result;
}

void plat_dialog_end(plat_dialog* d, intptr_t result)
{
    d->result = result;
    d->ended = true;
}

void plat_dialog_check_radio(plat_dialog* d, int first, int last, int id)
{
    d->quiet = true;
    for (int i = first; i <= last; ++i) {
        auto it = d->controls.find(i);
        if (it != d->controls.end() && GTK_IS_TOGGLE_BUTTON(it->second))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(it->second), i == id);
    }
    d->quiet = false;
}

void* plat_dialog_window(plat_dialog* d) { return d->window; }

int plat_open_document(void* owner, const char* path)
{
    if (!plat_toolkit_start()) return 0;
    std::string absolute = plat_absolute_path(path);
    if (absolute.empty()) return 0;
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    if (!uri) return 0;
    GError* error = nullptr;
    gboolean ok = gtk_show_uri_on_window(owner ? GTK_WINDOW(owner) : nullptr, uri, GDK_CURRENT_TIME, &error);
    if (!ok) {
        std::fprintf(stderr, "velmora: cannot open %s: %s\n", uri, error ? error->message : "no handler");
        if (error) g_error_free(error);
    }
    g_free(uri);
    return ok ? 1 : 0;
}
