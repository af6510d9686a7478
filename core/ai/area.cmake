# The ai area: what it uses, links and shows to the areas above it.
core_area(ai USES frame http imaging people service
  LINKS curl-headers PkgConfig::TURBOJPEG Threads::Threads
  FACE design_settings.hpp job_outputs.hpp jobs.hpp model_file_transport.hpp model_library.hpp
       model_pack_status.hpp models_manifest.hpp routes.hpp schema.hpp shown_words.hpp
       text_job_outcome.hpp)
