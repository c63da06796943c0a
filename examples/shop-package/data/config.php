<?php
return ['title' => 'Demo Shop', 'version' => '@VERSION@'];
