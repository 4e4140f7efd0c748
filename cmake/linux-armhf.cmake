# Raspberry Pi boards under a 32-bit system (Debian armhf, Raspberry Pi OS 32-bit), run under
# qemu-user.
set(rg_cross_processor armv7l)
set(rg_cross_triplet arm-linux-gnueabihf)
set(rg_cross_multiarch arm-linux-gnueabihf)
set(rg_cross_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
