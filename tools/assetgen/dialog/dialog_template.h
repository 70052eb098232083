#pragma once
// The configuration dialog's resource script, written from the control table
// every host shares, so that the Windows template cannot drift from it.
#include <string>

// A wide string literal of a resource script for UTF-8 text, in ASCII alone:
// other characters as \x escapes of their UTF-16 units, quotes doubled,
// backslashes escaped. False for malformed UTF-8.
bool rcWideString(const std::string& utf8, std::string* literal);

// The DIALOGEX statement of the dialog, its controls in template order with
// their classes and complete styles. False when a text is malformed.
bool dialogTemplateScript(std::string* script, std::string* why);
