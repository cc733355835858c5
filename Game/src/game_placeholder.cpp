// Keeps the game library target non-empty until the shell modules arrive.
namespace game_unit {
int placeholder = 0;
}
