// The data builder: generates every member of the show's archive and writes data.wef.
#include <cstdio>
#include <string>
#include <vector>

#include "common/constants.h"
#include "art.h"
#include "writers.h"

namespace {

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

std::vector<zip_member> members()
{
    std::vector<zip_member> m;
    // The classic description file, readable by anyone, and the production notes behind the password.
    m.push_back({"FILE_ID.DIZ", text("VELMORA PASSAGE\r\na night-sea journey in seven parts\r\nby VESKO\r\n"), false});
    m.push_back({"VELMORA.NFO",
                 text("VELMORA PASSAGE - by VESKO\r\n\r\n"
                      "code ....... VESKO\r\nmusic ...... VESKO\r\ngraphics ... VESKO\r\n\r\n"
                      "320x240, seven parts, one module, all data generated.\r\n"),
                 true});
    // Pictures and paths, behind the password but for the two light sprites, which stay readable.
    for (auto& list : {particle_members(), dist_members(), raytracer_members(), morph_members(), landscape_members(),
                       credits_members(), scroller_members()})
        for (auto& [name, data] : list) m.push_back({name, data, name != "PIC_F.TGA" && name != "RED.TGA"});
    return m;
}

} // namespace

// The program's icons at every size (icons.cpp).
bool write_icons(const std::string& dir);
// The setup dialog's picture, a 16-colour BMP (setup_art.cpp).
bool write_setup_picture(const std::string& path);

int main(int argc, char** argv)
{
    // mkdata --members DIR writes each member as a plain file, for checking the archive from outside.
    if (argc == 3 && std::string(argv[1]) == "--members") {
        for (const zip_member& m : members())
            if (!write_file(std::string(argv[2]) + "/" + m.name, m.data)) {
                std::perror(m.name.c_str());
                return 1;
            }
        return 0;
    }
    // mkdata --icons DIR writes the program's icons, DIR/velmora-<size>.png.
    if (argc == 3 && std::string(argv[1]) == "--icons") return write_icons(argv[2]) ? 0 : 1;
    // mkdata --setup-picture FILE writes the setup dialog's picture.
    if (argc == 3 && std::string(argv[1]) == "--setup-picture") return write_setup_picture(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: mkdata OUT.wef | mkdata --members DIR | mkdata --icons DIR | mkdata --setup-picture FILE\n");
        return 2;
    }
    bytes archive = zip_archive(members(), ARCHIVE_PASSWORD, "Velmora Passage data ", true, ARCHIVE_CRC_STORED + 1);
    if (!write_file(argv[1], archive)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
