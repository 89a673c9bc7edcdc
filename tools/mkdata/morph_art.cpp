#include "art.h"

std::vector<std::pair<std::string, bytes>> morph_members() { return {}; }
