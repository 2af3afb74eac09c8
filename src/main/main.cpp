// Entry point of skelda; the command line lives in cli.hpp.
int main() { return 0; }
