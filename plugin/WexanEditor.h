#pragma once
// Wexan's panel: the background, the four knobs and the Bypass switch.
class IGraphics;
class IPlugBase;

enum EWexanEditor {
  kEditorWidth = 1016,
  kEditorHeight = 200,
  kKnobFrames = 61,
  kSwitchFrames = 2,
};

// Builds the editor (the platform form, IGraphicsLinux) with its six controls (not yet attached to the plug-in). bundleID is the
// build's bundle identifier; resourcePath, when given, is where the images are looked up instead
// of the bundle that holds this module.
IGraphics* MakeWexanEditor(IPlugBase* plug, const char* bundleID, const char* resourcePath = nullptr);
