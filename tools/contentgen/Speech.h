#pragma once
#include <string>
#include <vector>

// Spoken words for the soldiers' call-outs, made at build time by the espeak-ng speech program:
// the text in the named voice at the speed (words a minute) and pitch (0..99) given, as mono
// samples in -1..1 at the synthesiser's rate. The same text and settings give the same samples on
// every run. False with a message when the program cannot be run or gives no usable sound.
bool Speak(const std::string& voice, int speed, int pitch, const std::string& text,
           std::vector<double>& samples, std::string& error);
