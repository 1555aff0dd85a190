// conversion_path.h - the one switch between the picture conversions' fast
// paths (hyhost's own 4:2:0 converter for the encoder, the plug-in's
// pictures in units of rows on threads, the processor's widest byte swap)
// and plain libswscale on whole pictures. Both give the same bytes; the
// plain way is there to show that they do. ZOR_CONVERSION_PATH=plain in
// the environment picks it (docs/hyhost.md).
#ifndef HYHOST_CONVERSION_PATH_H
#define HYHOST_CONVERSION_PATH_H

// False when the environment asks for the plain path; read once.
bool FastConversionPaths();

#endif
