// The settings of the process's allocator (jemalloc), which it reads as it
// starts. Its memory comes in transparent huge pages: a large tree takes some
// hundreds of megabytes, and on a virtual machine every first touch of a
// 4 KiB page costs a trip to the host; with 2 MiB pages an import of 100,000
// persons takes a few thousand page faults instead of some tens of thousands.
// Freed memory stays for a while and is reused without new faults (the
// allocator's default decay).
extern "C" {
__attribute__((used)) const char* malloc_conf = "thp:always,metadata_thp:always";
}
