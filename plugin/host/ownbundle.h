// ownbundle.h - the plug-in's own bundle, for hosts that did not open it.
#ifndef ZOR_OWNBUNDLE_H
#define ZOR_OWNBUNDLE_H

// The plug-in's texts, window layouts and manual are resources of its
// bundle, found through the bundle registered under its identifier. A host
// that opened the executable with dlopen alone has registered none: the
// bundle around the executable (Contents/Linux/) is opened then, for the
// life of the process. Nothing happens when the host opened it, or when the
// code is not in a bundle at all.
void OpenOwnBundleIfNeeded();

#endif
