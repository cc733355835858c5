// Definitions of the renderer's shared state (declared in render.h and
// render_local.h), with the start values the engine reset gives them.
#include "render_local.h"

// render target
uint8_t* drawtarget = nullptr;
int32_t bytesperline = 0;
// Byte offset of each row from drawtarget, r * bytesperline, so it must be rebuilt whenever the
// pitch changes. The two extra entries are filled as well: the rebuild loops run to row MAXYDIM +
// 1 inclusive.
int32_t rowoffsets[MAXYDIM + 2];
// A redirection to a tile doesn't assign these, so SS_DESIGNSPACE pictures still take their scale
// from the frame.
int32_t framewidth = 0, frameheight = 0;
// 2 while a tile is the target; screen sprites are then bounded by viewright and viewbottom, not
// by the frame size.
int32_t displaykind = 1;
int32_t targetwidth = 0, targetheight = 0;
uint8_t renderframebound = 0;
uint8_t pageshown = 0;

// view window and projection
int32_t viewleft, viewtop, viewright, viewbottom;
int32_t viewwidth, viewheight, halfviewwidth;
// Ratios are 16.16, so 65536 is 1.0. A screen sprite without an SS_ASPECT flag uses viewyaspect
// vertically and invviewyaspect horizontally.
int32_t viewrange = 65536, viewyaspect = 65536;
int32_t invviewrange = 65536, invviewyaspect = 65536;
int32_t rowscale, invrowscale;
int32_t clip2dleft, clip2dtop, clip2dright, clip2dbottom;
int32_t viewoffset;
// Row limits per column, top inclusive and bottom exclusive: 10 and 50 let rows 10 to 49 through.
// Screen sprites without SS_NOVIEWCLIP are cut to them.
int16_t columnstarttop[MAXXDIM], columnstartbottom[MAXXDIM];
int16_t columnangle[MAXXDIM];
int32_t flatrowdepth[ROWTABLESIZE];
int32_t rowinverse[ROWTABLESIZE];
int32_t lastangleviewwidth = -1, lastangleviewrange = -1, lastrowinvyaspect = -1;

// settings
int32_t distanceshade = 512;
int32_t skyshadefactor = 512;
uint8_t skykind = 2;
int32_t skyscale = 65536;
int16_t skybits;
int16_t skyoffsets[256];
uint8_t mirrorviewflag;
int32_t mirrorleft, mirrorright, mirrortop, mirrorbottom;

// view
spriterec drawnsprites[MAXDRAWNSPRITES];
int32_t drawnspritecount;
int32_t camerax, cameray, cameraz;
int16_t cameraangle, camerasector;
int32_t camerahorizon;
int32_t viewsine, viewcosine, rangesine, rangecosine;
int32_t horizonrow;
int32_t planetopfactor, planebottomfactor;
int32_t wallshadescale, spriteshadescale, flatshadescale, skyshadescale;
uint8_t* viewpixels;
uint8_t cameraunderceiling, cameraabovefloor;
int16_t columntop[MAXXDIM], columnbottom[MAXXDIM];
int32_t opencolumns;
// The division drops a remainder, so MAXSECTORS must be a multiple of 8 for the last sectors to
// have a bit.
uint8_t sectordrawnbits[MAXSECTORS / 8];
int16_t scanstack[SCANSTACKSIZE];
int32_t scanstackcount;
projwallrec projwalls[MAXPROJWALLS];
int32_t projwallcount;
int16_t groupfirst[MAXWALLGROUPS], grouplast[MAXWALLGROUPS];
int32_t wallgroupcount;
int16_t maskedwalls[MAXMASKEDWALLS];
int16_t maskedwallcount;
spritecliprec spriteclips[MAXSPRITECLIPS];
int32_t spriteclipcount;
int16_t spritecliprows[SPRITECLIPROWS];
int32_t spriteclipfill;

// per-column scratch
int16_t ceilingedge[MAXXDIM], flooredge[MAXXDIM];
int16_t nextceilingedge[MAXXDIM], nextflooredge[MAXXDIM];
int32_t columnwalldepth[MAXXDIM], columntexcol[MAXXDIM];
int16_t masktoprow[MAXXDIM], maskbottomrow[MAXXDIM];

// wall part
int16_t parttile;
int32_t partflags, partxpan, partypan, partshade, partpalette, partvisibility;
int16_t partheightshift = 16;
int32_t partvstep, partvorigin;
int32_t blendorder;

const uint8_t* column4texels[4];
// Unsigned, while the step is signed: adding a step works modulo 2^32, so 5 with a step of -3
// gives 2, and passing either end wraps instead of overflowing.
uint32_t column4v[4];
int32_t column4step[4];
const uint8_t* column4shade[4];
bool singlecolumnloops = false;

// flats
int32_t rowstartcolumn[MAXVIEWROWS];
const uint8_t* slopeshadecache[SLOPESHADECACHESIZE];
const uint8_t* spantexels;
int32_t spanxbits = 1, spanybits = 1;
uint32_t spanustep, spanvstep;
const uint8_t* spanshadebase;
