// The entry point of a library's link check (cmake/FolderLibraries.cmake): the check is only
// linked, never run.
int main() { return 0; }
