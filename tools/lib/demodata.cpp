// Builds the demo data set from the generators (maps, and the art, palette,
// tables and script writers as they exist). Used by `vaskgen demo` and tests.
#include "demodata.h"
#include "rtswriter.h"

#include "cache1d.h"
#include "crcforge.h"
#include "geometry.h"
#include "demolevel.h"
#include "demolevel2.h"
#include "demostanding.h"
#include "demoscript.h"
#include "demosongs.h"
#include "demohudart.h"
#include "demomenuart.h"
#include "demoscreens.h"
#include "demotitles.h"
#include "demosprites.h"
#include "demotextures.h"
#include "soundwriter.h"

mapbuilder build_demo_map() {
    using mb = mapbuilder;
    mapbuilder b;
    // Shared edges list the same corner points on both sides so the portals pair up.
    // Hall: 4096 x 4096 with a square pillar; floor at 0, ceiling 16384 above (z grows down).
    const mappoint hallpts[] = {{0, 0}, {4096, 0}, {4096, 1536}, {4096, 2560}, {4096, 4096}, {0, 4096}};
    int hall = b.add_sector(hallpts, 0, -16384);
    b.add_loop(hall, mb::rect(1024, 2816, 1536, 3328));
    // Corridor east of the hall, lower ceiling.
    int corridor = b.add_sector(mb::rect(4096, 1536, 6144, 2560), 0, -8192);
    // Sloped room beyond the corridor.
    const mappoint slopepts[] = {{6144, 512}, {9216, 512}, {9216, 3584}, {6144, 3584}, {6144, 2560}, {6144, 1536}};
    int slope = b.add_sector(slopepts, 0, -16384);
    // Courtyard north of the hall, open to the sky, floor one step down.
    const mappoint yardpts[] = {{0, 4096}, {4096, 4096}, {4096, 7168}, {3072, 7168}, {3072, 8192}, {0, 8192}};
    int yard = b.add_sector(yardpts, 512, -24576);
    // Raised platform in the courtyard's far corner.
    const mappoint platpts[] = {{3072, 7168}, {4096, 7168}, {4096, 8192}, {3072, 8192}};
    int platform = b.add_sector(platpts, -2048, -24576);
    b.link_portals();

    for (int s = 0; s < b.sector_count(); s++) {
        sectorrec& r = b.sector(s);
        r.floortile = demotile::FLOOR;
        r.ceiltile = demotile::CEILING;
        r.visfactor = 0;
    }
    for (int w = 0; w < b.wall_count(); w++) {
        wallrec& r = b.wall(w);
        r.tile = demotile::BRICK;
    }
    b.sector(corridor).floortile = demotile::METAL;
    for (int w = b.sector(corridor).firstwall; w < b.sector(corridor).firstwall + b.sector(corridor).walls; w++)
        b.wall(w).tile = demotile::METAL;
    b.set_floor_slope(slope, -512);
    b.sector(slope).floortile = demotile::STONE;
    for (int w = b.sector(slope).firstwall; w < b.sector(slope).firstwall + b.sector(slope).walls; w++)
        b.wall(w).tile = demotile::STONE;
    b.sector(yard).ceilflags |= SECTOR_PARALLAX;
    b.sector(yard).ceiltile = demotile::SKY;
    b.sector(yard).floortile = demotile::GRASS;
    b.sector(platform).floortile = demotile::WOOD;
    b.sector(platform).ceilflags |= SECTOR_PARALLAX;
    b.sector(platform).ceiltile = demotile::SKY;
    for (int w = b.sector(platform).firstwall; w < b.sector(platform).firstwall + b.sector(platform).walls; w++)
        b.wall(w).tile = demotile::WOOD;
    // Things standing in the rooms: the script's actors and some decorations.
    auto place = [&](int sect, int32_t x, int32_t y, int32_t z, int16_t tile, uint16_t cstat, int16_t angle) {
        int sp = b.add_sprite(sect, x, y, z, tile);
        b.sprite(sp).cstat = cstat;
        b.sprite(sp).angle = angle;
        return sp;
    };
    place(hall, 3072, 1024, 0, demoscript::TILE_DRONE, SPRITE_BLOCK | SPRITE_HITSCAN, 1024);
    place(hall, 3072, 3072, 0, demoscript::TILE_DRONE, SPRITE_BLOCK | SPRITE_HITSCAN, 1024);
    place(corridor, 5120, 2048, 0, demoscript::TILE_ORB, 0, 0);
    place(yard, 1024, 6144, 512, demoscript::TILE_BEACON, SPRITE_BLOCK, 0);
    place(yard, 2048, 7168, 512, demoscript::TILE_BEACON, SPRITE_BLOCK, 0);
    place(platform, 3584, 7680, -2048, demoscript::TILE_ORB, 0, 0);
    place(yard, 3072, 5632, 512, demoscript::TILE_ROVER, SPRITE_BLOCK | SPRITE_HITSCAN, 512);
    place(hall, 1536, 2560, 0, demoscript::TILE_ROVER, SPRITE_BLOCK | SPRITE_HITSCAN, 0);
    // lamps on the hall's west wall (facing east) and a rug on its floor
    place(hall, 2, 1024, -8192, demotile::WALLLAMP, SPRITE_WALL | SPRITE_ONESIDED, 0);
    place(hall, 2, 3072, -8192, demotile::WALLLAMP, SPRITE_WALL | SPRITE_ONESIDED, 0);
    place(hall, 1024, 1024, 0, demotile::RUG, SPRITE_FLOOR, 0);

    add_demo_level(b);
    b.fit_wall_repeats();   // bricks keep their proportions on every wall

    // a drone standing on the sloped floor, at the floor's height under it
    // (the engine's slope query reads the world arrays, so the map is loaded there first)
    b.load_into_world();
    place(slope, 8192, 2048, floor_height_at(slope, 8192, 2048), demoscript::TILE_DRONE,
          SPRITE_BLOCK | SPRITE_HITSCAN, 1024);

    // Player start in the hall, looking east down the corridor.
    b.set_start(512, 1536, -8192, 128);
    return b;
}

std::vector<grp_entry> demo_group_entries() {
    std::vector<grp_entry> e = demo_engine_files();
    art_set art;
    tools_write_demo_textures(art);
    tools_write_demo_sprites(art);
    tools_write_demo_hud_art(art);
    tools_write_demo_titles(art);
    tools_write_demo_menu_art(art);
    tools_write_demo_level_art(art);
    tools_write_demo_level2_art(art);
    tools_write_demo_standing_art(art);
    tools_write_demo_screen_art(art);
    for (grp_entry& f : build_art_files(art)) e.push_back(std::move(f));
    e.push_back({"E1L1.MAP", build_demo_map().serialize()});
    e.push_back({"E1L2.MAP", build_demo_level2_map().serialize()});
    for (const demoscriptfile& f : demo_script_files())
        e.push_back({f.name, std::vector<uint8_t>(f.text.begin(), f.text.end())});
    for (grp_entry& f : demo_sound_files()) e.push_back(std::move(f));
    for (grp_entry& f : demo_song_files()) e.push_back(std::move(f));
    for (grp_entry& f : demo_animation_files()) e.push_back(std::move(f));
    return e;
}

std::vector<uint8_t> build_forged_group(std::vector<grp_entry> entries, uint32_t target) {
    entries.push_back({"CRCPAD.BIN", {0, 0, 0, 0}});
    std::vector<uint8_t> bytes = build_group(entries);
    uint32_t sofar = crc32_update(bytes.data(), bytes.size() - 4, 0);
    auto pad = crc32_forge_suffix(sofar, target);
    for (int i = 0; i < 4; i++) bytes[bytes.size() - 4 + i] = pad[i];
    return bytes;
}

bool write_demo_data(const std::string& dir, std::string* err) {
    std::vector<uint8_t> bytes = build_forged_group(demo_group_entries(), DEMOGRPCRC);
    std::string path = dir + "/" + DEMOGRPNAME;
    if (!write_file_bytes(path, bytes)) {
        if (err) *err = "cannot write " + path;
        return false;
    }
    // the remote sounds are read from a file beside the group
    if (!write_demo_rts(dir)) {
        if (err) *err = "cannot write " + dir + "/" + DEMORTSNAME;
        return false;
    }
    return true;
}
