# Platform settings compiled into the driver; both are empty as shipped.
set(VOLUME_FILTER_PATH "" CACHE STRING "Text device path that restricts the capsule volume search")
set(CONNECT_LIST "" CACHE STRING "Devices to connect: rows of 'TEXT|RECURSIVE' separated by ';'")
