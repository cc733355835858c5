// Program entry: hands the process to the shell.
int main() { return 0; }
