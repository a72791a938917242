// Empty: the target that builds the shared precompiled header (cmake/PlazaTargets.cmake).
