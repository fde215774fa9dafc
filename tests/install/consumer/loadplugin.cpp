// loadplugin: loads noteplugin at run time and prints how many notes a MIDI file holds.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: loadplugin file.mid\n");
        return 2;
    }
    // RTLD_NOW: a symbol the plugin left unresolved fails here rather than at its first use.
    void* plugin = dlopen(PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto pluginnotes = reinterpret_cast<long (*)(const char*)>(dlsym(plugin, "pluginnotes"));
    if (pluginnotes == nullptr) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    long notes = pluginnotes(argv[1]);
    dlclose(plugin);
    if (notes < 0)
        return 1;
    printf("%ld notes\n", notes);
    return 0;
}
