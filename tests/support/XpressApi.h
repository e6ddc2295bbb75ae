#pragma once
// A module library loaded from its file, as the program finds it by name on the library path.
#include "usbxpress/SiUsbXp.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>

struct XpressApi {
    decltype(&SI_GetNumDevices) getNumDevices = nullptr;
    decltype(&SI_GetProductString) getProductString = nullptr;
    decltype(&SI_Open) open = nullptr;
    decltype(&SI_Close) close = nullptr;
    decltype(&SI_Read) read = nullptr;
    decltype(&SI_Write) write = nullptr;
    decltype(&SI_FlushBuffers) flushBuffers = nullptr;
    decltype(&SI_SetTimeouts) setTimeouts = nullptr;
    decltype(&SI_CheckRXQueue) checkRXQueue = nullptr;

    // Kept loaded for the whole run, as the program keeps it.
    explicit XpressApi(const char* path) {
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!library) throw std::runtime_error(std::string("cannot load ") + path);
        Bind(library, getNumDevices, "SI_GetNumDevices");
        Bind(library, getProductString, "SI_GetProductString");
        Bind(library, open, "SI_Open");
        Bind(library, close, "SI_Close");
        Bind(library, read, "SI_Read");
        Bind(library, write, "SI_Write");
        Bind(library, flushBuffers, "SI_FlushBuffers");
        Bind(library, setTimeouts, "SI_SetTimeouts");
        Bind(library, checkRXQueue, "SI_CheckRXQueue");
    }

private:
    template <class F> static void Bind(void* library, F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(library, name));
        if (!f) throw std::runtime_error(std::string("missing ") + name);
    }
};
