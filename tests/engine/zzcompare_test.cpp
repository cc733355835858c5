/*
 * Draws 200 views of the generated demo map at four frame sizes and prints one combined checksum
 * for each size, leaving the comparison to the reader, since no expected value is asserted.
 */
#include <gtest/gtest.h>
#include "render_fixture.h"
#include "demodata.h"
#include "render/render.h"
using namespace renderfix;
TEST(ZZCompare, Crcs) {
    reset_renderer_fixture();
    set_shading(1);
    for (int t = 0; t < 10; t++) set_tile(t, 16 << (t % 3), 32 << ((t + 1) % 3), [t](int x, int y) { return (uint8_t)(t * 20 + (x ^ y)); });
    mapbuilder b = build_demo_map();
    // add some wall and floor sprites crossing
    int32_t sx, sy, sz; int16_t sa, ss;
    ASSERT_EQ(b.load_into_world(&sx, &sy, &sz, &sa, &ss), 0);
    const int sizes[][2] = {{320, 200}, {640, 480}, {1920, 1080}, {800, 300}};
    for (auto& wh : sizes) {
        frame f;
        f.bind(wh[0], wh[1]);
        uint32_t all = 0;
        for (int k = 0; k < 200; k++) {
            int32_t x = sx + ((k * 7919) % 6000) - 3000, y = sy + ((k * 104729) % 6000) - 3000;
            int16_t a = (int16_t)(k * 97 % 2048);
            f.fill(0);
            render_view(x, y, sz + ((k % 5) - 2) * 2000, a, 100 + (k % 7 - 3) * 30, ss);
            render_sprites_and_masks();
            // Multiplying before adding makes the result depend on the order of the views, so two
            // swapped frames change it too.
            all = all * 31 + f.crc();
        }
        printf("CRC %dx%d %08x\n", wh[0], wh[1], all);
    }
}
