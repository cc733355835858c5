// The sound library arrives with its own issue; this unit keeps the library target non-empty.
namespace sound_unit {
int placeholder = 0;
}
