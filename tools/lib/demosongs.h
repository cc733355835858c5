// The demo data set's songs (Standard MIDI Files of our own): "TITLE.MID"
// for the titles and menus, "STREETS.MID" and "GALLERY.MID" for the two
// demo levels, "FANFARE.MID" for a match's end.
#pragma once
#include <cstdint>
#include <vector>

#include "grpwriter.h"

std::vector<grp_entry> demo_song_files();
std::vector<uint8_t> build_demo_song(const char* name);   // empty for an unknown name
