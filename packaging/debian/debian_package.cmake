# The Debian package of the Linux program: `cpack -G DEB` in the build folder writes
# morl_VERSION-REVISION_ARCH.deb. dpkg-shlibdeps derives the shared libraries' packages from the
# binary (FluidSynth's among them); the rest is what the program needs without linking it: the
# fonts its aliases name, and a SoundFont for the music.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The project's contact address, as the README names it.
set(CPACK_PACKAGE_CONTACT "Morl developers <morl-devel@lists.morl.invalid>")
# The Debian revision of this packaging of the upstream version; the changelog's top entry
# (packaging/debian/changelog) carries the same VERSION-REVISION.
set(MORL_DEBIAN_REVISION 1)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MORL_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "warm plasma screen saver with rings and flashing glyphs")
# The summary is the first line; CPack indents these lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Morl fills the screen with an animated plasma in cream and beige, tiled four
by four, with two rings pulsing about the centre and large random digits and
capital letters flashing over it, to a calm piece of music.

It runs as a hack of XScreenSaver (morl --root), in a locker's window, on its
own full screen (morl /s) or in an ordinary window (morl -window).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-comic-neue")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock")
set(CPACK_STRIP_FILES ON)
# Only what the install rules name goes in, under /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
