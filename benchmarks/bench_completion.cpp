// bench-completion: completing last names over a 100,000-person tree.
int main() { return 0; }
