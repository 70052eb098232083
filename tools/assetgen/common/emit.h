#pragma once
// Writing generated C++ sources: exact float literals, byte arrays, files.
#include <cstdint>
#include <string>
#include <vector>

// A float literal that reads back to exactly the same float.
std::string floatLiteral(float f);

// "{0x01,0x02,...}" with line breaks every 24 bytes.
std::string byteArrayBody(const unsigned char* data, size_t size);

// Writes the file whole. Returns false and prints the reason when it cannot.
bool writeTextFile(const std::string& path, const std::string& text);
bool writeBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes);
