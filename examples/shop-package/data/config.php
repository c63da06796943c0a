<?php
// Replaced by the package's stage script, which writes it from the deployment parameters.
return ['title' => 'Demo Shop', 'version' => '@VERSION@'];
