#pragma once

#include <cstdio>
#include <filesystem>

/// Creates `path`, which must not exist yet, and opens it to be appended to, in one step, so
/// that two processes choosing the same name never share the file. nullptr on failure, with
/// `alreadyExists` telling a taken name (a file, a folder, a link) from any other failure, whose
/// reason is left in errno.
std::FILE* createNewFileForAppend(const std::filesystem::path& path, bool& alreadyExists);
