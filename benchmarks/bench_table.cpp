// bench-table: a table over an array controller of a 100,000-person tree.
int main() { return 0; }
