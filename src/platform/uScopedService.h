#pragma once

#include <utility>

/// The service of type T that a test installed, or nullptr for the program's own.
template <typename T> T*& InstalledService() {
    static T* current = nullptr;
    return current;
}

/// Installs a service for as long as it lives, then restores the previous one.
template <typename T> class TScopedService {
public:
    explicit TScopedService(T& service) : FPrevious(std::exchange(InstalledService<T>(), &service)) {}
    ~TScopedService() { InstalledService<T>() = FPrevious; }
    TScopedService(const TScopedService&) = delete;
    TScopedService& operator=(const TScopedService&) = delete;

private:
    T* FPrevious;
};
