// The sound set-up on GTK 3: output device, mixing rate and buffer size for the music player, kept in
// memory for this run of the program.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/platform.h"

namespace {

// Combo rows are appended in array order, so a row's index is its index here; plat_sound_setup
// reads the chosen value back by that index.
constexpr int rates[] = {22050, 32000, 44100, 48000};
constexpr int buffers[] = {256, 512, 1024, 2048, 4096};

// A row of the grid: a label with a mnemonic for the combo box beside it.
GtkWidget* add_row(GtkWidget* grid, int row, const char* label)
{
    GtkWidget* text = gtk_label_new_with_mnemonic(label);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    GtkWidget* combo = gtk_combo_box_text_new();
    gtk_widget_set_hexpand(combo, TRUE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(text), combo);
    gtk_grid_attach(GTK_GRID(grid), text, 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), combo, 1, row, 1, 1);
    return combo;
}

// The position of value in values, or fallback when it is absent. Rate 44100 gives 2, while an
// unlisted 11025 gives the fallback 3, which is 48000. A missing buffer size falls back to 2,
// which is 1024.
template <size_t N>
int index_of(const int (&values)[N], int value, int fallback)
{
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value) return static_cast<int>(i);
    return fallback;
}

} // namespace

// Returns 1 only when OK is pressed. It returns 0 on Cancel, on a quit request, or when the
// toolkit cannot start, and in those cases it keeps no choice.
int plat_sound_setup(void* owner)
{
    if (!plat_toolkit_start()) return 0;
    plat_sound_choice choice = plat_music_choice();
    std::vector<std::string> devices = plat_music_devices();

    GtkWidget* dialog = gtk_dialog_new_with_buttons("Sound set-up", owner ? GTK_WINDOW(owner) : nullptr,
                                                    static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                    "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE, 0);

    // Devices: the system's default first, then each one the sound system names, "No sound" last.
    GtkWidget* device = add_row(grid, 0, "Output _device");
    GtkComboBoxText* device_box = GTK_COMBO_BOX_TEXT(device);
    gtk_combo_box_text_append_text(device_box, "Default device");
    // Row 0 is "Default device", so devices[i] sits at row i + 1. With 3 devices, rows 1..3 are
    // those devices and row 4 is "No sound".
    int active = 0;
    for (size_t i = 0; i < devices.size(); ++i) {
        gtk_combo_box_text_append_text(device_box, devices[i].c_str());
        if (!choice.none && devices[i] == choice.device) active = static_cast<int>(i) + 1;
    }
    gtk_combo_box_text_append_text(device_box, "No sound");
    // "No sound" wins over any device name the kept choice also holds.
    if (choice.none) active = static_cast<int>(devices.size()) + 1;
    gtk_combo_box_set_active(GTK_COMBO_BOX(device), active);

    GtkWidget* rate = add_row(grid, 1, "Sample _rate");
    for (int r : rates) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(rate), (std::to_string(r) + " Hz").c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(rate), index_of(rates, choice.rate, 3));

    GtkWidget* buffer = add_row(grid, 2, "_Buffer");
    for (int b : buffers)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(buffer), (std::to_string(b) + " frames").c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(buffer), index_of(buffers, choice.buffer_frames, 2));

    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(device);
    // A request of the system to end the program (a signal) cancels the set-up.
    const guint watch = g_timeout_add(100, [](gpointer d) -> gboolean {
        if (plat_quit_requested()) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
        return G_SOURCE_CONTINUE;
    }, dialog);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // The watch is removed before the dialog is destroyed, so it never fires on a destroyed
    // dialog.
    g_source_remove(watch);
    if (response == GTK_RESPONSE_OK) {
        int d = gtk_combo_box_get_active(GTK_COMBO_BOX(device));
        plat_sound_choice chosen;
        // Row 0 and the "No sound" row both leave device empty. Only none tells them apart.
        chosen.none = d == static_cast<int>(devices.size()) + 1;
        chosen.device = d >= 1 && d <= static_cast<int>(devices.size()) ? devices[static_cast<size_t>(d - 1)] : "";
        chosen.rate = rates[gtk_combo_box_get_active(GTK_COMBO_BOX(rate))];
        chosen.buffer_frames = buffers[gtk_combo_box_get_active(GTK_COMBO_BOX(buffer))];
        plat_music_keep_choice(chosen);
    }
    // Pending events are processed so the dialog leaves the screen before the caller goes on.
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return response == GTK_RESPONSE_OK ? 1 : 0;
}
