// The target that compiles the shared precompiled header; nothing else.
