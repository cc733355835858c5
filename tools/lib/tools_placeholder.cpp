// Keeps the tools library target non-empty until the generators arrive.
namespace tools_unit {
int placeholder = 0;
}
