#pragma once

// What the build puts into the console for its updates (generated from the
// build's file version and release key; see update/CMakeLists.txt).

// The console's own update number: the build part of its file version.
const char* BuiltVersionNumber();

// The public half of the maker's release key, base64; empty when the console
// was built without one.
const char* BuiltReleasePublicKey();
