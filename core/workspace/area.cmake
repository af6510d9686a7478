# The workspace area: what it uses, links and shows to the areas above it.
core_area(workspace USES ai dispatch frame http people seasons service LINKS ZLIB::ZLIB Threads::Threads)
