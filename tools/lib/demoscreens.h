// Pictures and animations of the demo data set's end screens and overhead
// map, drawn by our own code: the statistics screen's backdrop, waiting and
// closing pictures (both sets), the first episode's ending pictures and the
// final pictures, the totals' backdrop and title pictures when no other
// generator drew them, the map's player arrows, and short animations for
// every name the game plays. Called by the demo data set builder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "artwriter.h"
#include "grpwriter.h"

void tools_write_demo_screen_art(art_set& set);
// "logo.anm", the endings and the fourth episode's openings.
std::vector<grp_entry> demo_animation_files();
// Seed corpus of anim_fuzz: two demo animations and small files of every code form.
bool write_anim_seeds(const std::string& dir);
// One of them by name (the same bytes the group holds); empty for other names.
std::vector<uint8_t> demo_animation(const char* name);
